// Sorting a 10,000-entry score table with a comparison function, as a
// top-ten command does. (A loop runs at most 8192 rounds in velt: the
// table is filled by a nested one.)
var table = [];
for (var hundreds = 0; hundreds < 100; hundreds++) {
    for (var i = hundreds * 100; i < hundreds * 100 + 100; i++)
        table.push({nick: "user" + i, score: (i * 7919) % 10007});
}

function byScore(a, b) { return b.score - a.score; }

var check = 0;
for (var round = 0; round < 15; round++) {
    var sorted = table.slice(0, 10000);
    sorted.sort(byScore);
    for (var k = 0; k < 10; k++)
        check += sorted[k].score;
    check += sorted[9999].score;
}
report(check);
