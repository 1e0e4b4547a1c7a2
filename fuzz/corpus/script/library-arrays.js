a = [5, 3, 9, 1]; a.sort(); b = a.slice(1); a.sort(function(x, y) { return y - x; }); c = a.pop() + a.shift();
a.unshift(7, 8); d = a.splice(1, 1, "x", "y"); e = a.concat([1, 2], 3); f = e.indexOf(3) + e.lastIndexOf(1); e.reverse();
g = e.map(function(x) { return x + 1; }).filter(function(x) { return x; }).reduce(function(s, x) { return s + x; }, "");
h = e.some(function(x) { return x == 2; }) + e.every(function(x) { return x; }) + Array.isArray(e);
e.forEach(function(x, i) { if (i == 1) e.pop(); }); e.length = 2; k = Object.keys(e).join(",");
m = [3, 1, 2]; m.sort(function(x, y) { m.length = 0; return 1; }); n = e.reduceRight(function(s, x) { return s + x; }, 0);
