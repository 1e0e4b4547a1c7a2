// Try, rarely throwing: every call to a parser is guarded, one in a
// thousand throws.
function parse(n) {
    if (n % 1000 == 999)
        throw "bad line";
    return n % 7;
}
var total = 0, errors = 0;
for (var round = 0; round < 150; round++) {
    for (var i = 0; i < 1000; i++) {
        try {
            total += parse(i);
        } catch (e) {
            errors += 1;
        }
    }
}
report(total + errors * 1000);
