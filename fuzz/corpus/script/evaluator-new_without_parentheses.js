P = {v: 3}; o = new P;
o.v;