// a line comment
/* a block
 comment */ a = 1; /* unterminated