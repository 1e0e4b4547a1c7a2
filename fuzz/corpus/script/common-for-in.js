// for-in over a user record, an array and an object made by new.
var user = {nick: "bob", share: 1000, slots: 3};
for (var key in user) print(key + "=" + user[key]);
var list = [];
list[2] = "c";
list[0] = "a";
list[1] = "b";
for (var ix in list) print(ix + ":" + list[ix]);
var seen = {a: 1, b: 2, c: 3};
for (var name in seen) {
    print("visit " + name);
    delete seen.c;
}
var total = 0;
var scores = {amy: 3, bob: 5, cid: 7};
for (var who in scores) {
    if (who == "bob") continue;
    total += scores[who];
}
print("total " + total);
