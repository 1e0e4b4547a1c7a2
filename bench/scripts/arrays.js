// Arrays: built by index and by push, then read back by index, with length.
var total = 0;
for (var round = 0; round < 48; round++) {
    var a = [];
    for (var i = 0; i < 1500; i++)
        a[i] = (i * 7) % 1000;
    var b = [];
    for (var j = 0; j < 1500; j++)
        b.push(a[1499 - j] + round);
    for (var k = 0; k < 1500; k++)
        total += a[k] - b[k];
    total += a.length + b.length;
}
report(total);
