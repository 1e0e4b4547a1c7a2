// Closures: a counter per user, callbacks that keep a value, nested makers.
function counter() {
    var n = 0;
    return function() {
        n++;
        return n;
    };
}
var counts = {};
var said = ["amy", "bob", "amy", "amy", "bob"];
for (var i = 0; i < said.length; i++) {
    var nick = said[i];
    if (!(nick in counts)) counts[nick] = counter();
    print(nick + " " + counts[nick]());
}
function adder(x) {
    return function(y) {
        return function(z) {
            return x + y + z;
        };
    };
}
print(adder(1)(20)(300));
function each(list, fn) {
    var out = "";
    for (var j = 0; j < list.length; j++) out += fn(list[j]) + ",";
    return out;
}
function times(k) {
    return function(v) { return v * k; };
}
print(each([1, 2, 3], times(10)));
