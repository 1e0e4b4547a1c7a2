o = {}; o.x;
o.x;