// Calls: small helper functions with a few arguments each, the way a bot
// splits its work, none of them recursive.
function clamp(x, lo, hi) {
    if (x < lo) return lo;
    if (x > hi) return hi;
    return x;
}
function score(points, bonus, penalty) { return clamp(points + bonus - penalty, 0, 100); }
function level(total) { return total % 100; }

var total = 0;
for (var round = 0; round < 40; round++) {
    for (var i = 0; i < 2000; i++)
        total += score(i % 120, round % 7, i % 5) + clamp(i, 10, 1000);
    total += level(total);
}
report(total);
