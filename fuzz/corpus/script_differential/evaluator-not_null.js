
!null;