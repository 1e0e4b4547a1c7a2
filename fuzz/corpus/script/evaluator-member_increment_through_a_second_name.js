o = {v: 1}; p = o; p.v++;
o.v;