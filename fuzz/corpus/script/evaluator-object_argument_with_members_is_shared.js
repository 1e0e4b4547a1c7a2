function f(a) { a.x = 1; } o = {y: 0}; f(o);
o.x;