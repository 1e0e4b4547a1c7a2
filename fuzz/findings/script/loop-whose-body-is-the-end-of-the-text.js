i = 0;
while (1) // the body is the end of the text