// A call's scope is kept for the next call: each call sees only its own.
function f(a, b) { r = v; var v = a; g = b; return a + b; }
f(1, 2);
x = f(4, 5);
h = g;
f(6, 7);
function id(a) { return a; }
y = id(7) * 10 + id(8);
function m(this) { return this; }
o = {v: 1, m: m};
z = o.m(5) + m(6);
function d(n) { if (n == 0) return 0; return 1 + d(n - 1); }
w = d(100) + d(3);
q = f(1);
function three(b, a, c) { return a + b + c; }
three(1, 2, 3);
function one(b) { return c; }
c = 4;
u = one(9);
