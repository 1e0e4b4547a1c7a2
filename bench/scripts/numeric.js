// A numeric kernel: iteration counts of the Mandelbrot set on a grid.
var count = 0;
for (var y = 0; y < 50; y++) {
    var ci = -1.0 + y * 0.04;
    for (var x = 0; x < 75; x++) {
        var cr = -2.0 + x * 0.04;
        var zr = 0.0;
        var zi = 0.0;
        var n = 0;
        while (n < 100 && zr * zr + zi * zi <= 4.0) {
            var t = zr * zr - zi * zi + cr;
            zi = 2.0 * zr * zi + ci;
            zr = t;
            n += 1;
        }
        count += n;
    }
}
report(count);
