function make() { var self = function() { return self; }; var other = {f: self}; self.x = other; return self; }
for (i = 0; i < 100; i++) make();
function outer() { var n = 0; function inner() { n++; return inner; } return inner; }
r = outer()()()();
