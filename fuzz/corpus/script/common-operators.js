// ?:, typeof, in, delete, shifts, ~ and compound assignments on integers.
var x = 5;
print(x > 3 ? "big" : "small");
print(typeof "s" + " " + typeof 1 + " " + typeof undefined + " " + typeof {} + " " + typeof print);
var o = {a: 1, b: 2};
print(("a" in o) ? "has a" : "no a");
delete o.a;
print(("a" in o) ? "has a" : "no a");
print(1 << 10);
print(-64 >> 3);
print(~7);
print(255 >>> 4);
var y = 3;
y *= 7;
y -= 1;
y %= 6;
y <<= 4;
y |= 5;
y &= 60;
y ^= 9;
y >>= 1;
print(y);
var s = "ab";
s += "cd";
print(s + " " + s.length + " " + s[1] + "abc"[2]);
function Player(name) {
    this.name = name;
    this.score = 0;
}
var p = new Player("amy");
p.score += 10;
print(p.name + " " + p.score + " " + (p instanceof Player ? "player" : "other"));
print([10, 20, 30][1] + {v: 7}.v);
