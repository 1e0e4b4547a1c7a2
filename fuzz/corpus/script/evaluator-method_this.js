o = {v: 4, get: function() { return this.v; }};
o.get();