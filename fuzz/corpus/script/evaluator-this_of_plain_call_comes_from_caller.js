function inner() { return this.v; } o = {v: 6, outer: function() { return inner(); }};
o.outer();