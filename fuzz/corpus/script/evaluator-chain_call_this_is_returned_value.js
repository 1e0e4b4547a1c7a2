o = {f: function() { return {v: 2, g: function() { return this.v; }}; }};
o.f().g();