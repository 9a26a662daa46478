drop table m_o_XianLU; create view m_o_XianLU as with recursive c(x) as (select 1 union all select x + 1 from c) select x as XH, 'A' as XLBH, 0 as PX, 0 as PY, 0 as PZ from c where x < 0;
