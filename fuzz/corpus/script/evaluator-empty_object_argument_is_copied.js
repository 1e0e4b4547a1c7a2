function f(a) { a.x = 1; } o = {}; f(o);
o.x;