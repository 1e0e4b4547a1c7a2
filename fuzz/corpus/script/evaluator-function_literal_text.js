f = function(a) { return a; };
f;