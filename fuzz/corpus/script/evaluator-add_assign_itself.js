x = "ab"; x += x;
x;