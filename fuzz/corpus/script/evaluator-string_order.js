
"abc" < "abd";