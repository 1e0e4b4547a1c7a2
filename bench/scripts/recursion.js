// Recursive calls: the naive Fibonacci function, a few times over.
function fib(n) {
    if (n < 2) return n;
    return fib(n - 1) + fib(n - 2);
}

var total = 0;
for (var round = 0; round < 40; round++)
    total += fib(20);
report(total);
