
"ab" < "abc";