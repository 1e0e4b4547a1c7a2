String.twice = function() { return this + this; }; s = "ab";
s.twice();