P = {v: 1}; o = new P; o.v = 2;
P.v;