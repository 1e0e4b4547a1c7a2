x = "s"; x.m = 1; y = x; y = 0; x += "t";
x.m;