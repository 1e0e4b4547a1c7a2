// Objects: member reads and writes, and methods found through prototypes.
var Shape = {
    area: function() { return this.w * this.h; },
    grow: function(d) { this.w = this.w + d; this.h = this.h + d; return this.w; }
};
var Box = inherit(Shape);
Box.volume = function() { return this.area() * this.d; };

var total = 0;
for (var round = 0; round < 32; round++) {
    for (var i = 0; i < 1000; i++) {
        var b = inherit(Box);
        b.w = i % 13;
        b.h = i % 7;
        b.d = 3;
        b.name = "box";
        total += b.grow(1);
        total += b.area() + b.volume();
        total += b.w - b.h + b.d;
    }
}
report(total);
