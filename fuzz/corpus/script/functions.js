function add(x, y) { return x + y; }
function fact(n) { if (n <= 1) return 1; return n * fact(n - 1); }
f = function(a) { return a * 2; }; r = add(fact(5), f(3)); g = add; h = g(1, 2);
function none() { } z = none(); function early(a) { if (a) { return 1; } return 2; } w = early(0) + early(1);