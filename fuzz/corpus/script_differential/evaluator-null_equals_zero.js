
null == 0;