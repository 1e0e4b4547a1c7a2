for (i = 0; i < 2; i++) function add(x) { return x; }
z = 1;
