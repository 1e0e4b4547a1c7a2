s = "abc";
s.length;