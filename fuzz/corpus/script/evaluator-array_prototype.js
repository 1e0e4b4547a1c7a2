Array.first = function() { return this[0]; }; a = [4];
a.first();