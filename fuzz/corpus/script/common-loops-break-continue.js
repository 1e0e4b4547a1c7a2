// Loops left by break and continue, with labels, do-while and for (;;).
var nicks = ["amy", "bob", "cid", "dan"];
var found = -1;
for (var i = 0; i < nicks.length; i++) {
    if (nicks[i] == "cid") {
        found = i;
        break;
    }
}
print("found " + found);
var odd = "";
for (var j = 0; j < 10; j++) {
    if (j % 2 == 0) continue;
    odd += j;
}
print(odd);
var pairs = 0;
outer: for (var a = 0; a < 5; a++) {
    for (var b = 0; b < 5; b++) {
        if (b > a) continue outer;
        if (a == 4) break outer;
        pairs += 1;
    }
}
print("pairs " + pairs);
var n = 0;
do {
    n += 3;
} while (n < 10);
print("n " + n);
var k = 0;
for (;;) {
    k++;
    if (k == 7) break;
}
print("k " + k);
block: {
    print("in block");
    break block;
}
print("after block");
