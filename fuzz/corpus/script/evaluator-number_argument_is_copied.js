function f(a) { a++; } n = 1; f(n);
n;