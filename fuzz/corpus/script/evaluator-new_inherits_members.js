P = {f: function() { return 1; }}; o = new P();
o.f();