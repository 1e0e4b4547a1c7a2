x = 0; y = !x;
x;