o = {a: {b: 2}};
o.a.b;