a = {v: 1}; b = a; b.v = 2;
a.v;