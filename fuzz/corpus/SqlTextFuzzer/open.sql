create table x (id int); -- tail
/* open comment