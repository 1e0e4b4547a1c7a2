// Break: the user list searched for a nick, the loop left where it is found.
var nicks = [];
for (var i = 0; i < 200; i++)
    nicks[i] = "user" + i;
var total = 0;
for (var round = 0; round < 3000; round++) {
    var want = "user" + ((round * 37) % 200);
    var found = -1;
    for (var j = 0; j < 200; j++) {
        if (nicks[j] == want) {
            found = j;
            break;
        }
    }
    total += found;
}
report(total);
