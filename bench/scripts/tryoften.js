// Try, often throwing: half the calls throw an error object that the catch
// reads, as malformed web answers would.
function check(n) {
    if (n % 2 == 1)
        throw {message: "odd", n: n};
    return n;
}
var total = 0;
for (var round = 0; round < 100; round++) {
    for (var i = 0; i < 1000; i++) {
        try {
            total += check(i);
        } catch (e) {
            total += e.n % 5;
        }
    }
}
report(total);
