a = {}; a.prototype = a; r = a.zz; a.prototype = 0;
r;