// map/filter chains over a list of numbers, ending in a reduce.
var list = [];
for (var i = 0; i < 1000; i++)
    list.push(i);

function double(x) { return x * 2; }
function odd(x) { return x % 3 == 1; }
function sum(total, x) { return total + x; }

var result = 0;
for (var round = 0; round < 2000; round++)
    result += list.map(double).filter(odd).reduce(sum, 0) % 997;
report(result);
