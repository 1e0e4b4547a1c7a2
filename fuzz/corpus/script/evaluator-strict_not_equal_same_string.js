s = "a";
s !== s;