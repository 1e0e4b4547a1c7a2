// Closures: a counter per user kept in a closure, and callbacks made with
// the value they scale by.
function counter() {
    var n = 0;
    return function(step) { n += step; return n; };
}
function scaled(base) {
    return function(x) { return x * base; };
}
function each(list, fn) {
    var s = 0;
    for (var i = 0; i < list.length; i++)
        s += fn(list[i]);
    return s;
}
var counters = [];
for (var u = 0; u < 10; u++)
    counters[u] = counter();
var list = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10];
var total = 0;
for (var pass = 0; pass < 5; pass++) {
    for (var round = 0; round < 3000; round++) {
        var c = counters[round % 10];
        total += c(round % 3);
        total += each(list, scaled(round % 5));
    }
}
report(total);
