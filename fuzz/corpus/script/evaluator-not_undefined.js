
!undefined;