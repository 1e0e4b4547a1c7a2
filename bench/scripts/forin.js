// For-in: the fields of each user record walked by name.
var users = [];
for (var i = 0; i < 50; i++)
    users[i] = {nick: "user" + i, share: i * 1000, slots: i % 5, tag: "x", away: 0, hub: "h"};
var total = 0;
for (var round = 0; round < 500; round++) {
    for (var u = 0; u < 50; u++) {
        var rec = users[u];
        for (var k in rec) {
            total += k.length;
            if (k == "share")
                total += rec[k] % 7;
        }
    }
}
report(total);
