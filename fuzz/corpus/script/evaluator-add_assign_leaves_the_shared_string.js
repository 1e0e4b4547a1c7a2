a = "hi"; b = a; b += "!";
a + b;