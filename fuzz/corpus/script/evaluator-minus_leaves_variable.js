a = 4; b = -a;
a;